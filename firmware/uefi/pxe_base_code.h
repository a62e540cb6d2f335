// The PXE base code. Orvix only stops it and loads through its LoadFile, so its records stay incomplete types.
#pragma once

#include "uefi/base.h"
#include "uefi/network_address.h"

struct EFI_PXE_BASE_CODE_DISCOVER_INFO;
struct EFI_PXE_BASE_CODE_IP_FILTER;
struct EFI_PXE_BASE_CODE_MODE;
struct EFI_PXE_BASE_CODE_MTFTP_INFO;
union EFI_PXE_BASE_CODE_PACKET;

enum EFI_PXE_BASE_CODE_TFTP_OPCODE : UINT32 {
  EFI_PXE_BASE_CODE_TFTP_FIRST,
  EFI_PXE_BASE_CODE_TFTP_GET_FILE_SIZE,
  EFI_PXE_BASE_CODE_TFTP_READ_FILE,
  EFI_PXE_BASE_CODE_TFTP_WRITE_FILE,
  EFI_PXE_BASE_CODE_TFTP_READ_DIRECTORY,
  EFI_PXE_BASE_CODE_MTFTP_GET_FILE_SIZE,
  EFI_PXE_BASE_CODE_MTFTP_READ_FILE,
  EFI_PXE_BASE_CODE_MTFTP_READ_DIRECTORY,
};

inline constexpr UINT64 EFI_PXE_BASE_CODE_PROTOCOL_REVISION = 0x00010000;

inline constexpr EFI_GUID EFI_PXE_BASE_CODE_PROTOCOL_GUID = "03c4e603-ac28-11d3-9a2d-0090273fc14d"_guid;

struct EFI_PXE_BASE_CODE_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_PXE_BASE_CODE_PROTOCOL_GUID;

  UINT64 Revision;
  EFI_STATUS(EFIAPI* Start)(EFI_PXE_BASE_CODE_PROTOCOL* self, BOOLEAN use_ipv6);
  EFI_STATUS(EFIAPI* Stop)(EFI_PXE_BASE_CODE_PROTOCOL* self);
  EFI_STATUS(EFIAPI* Dhcp)(EFI_PXE_BASE_CODE_PROTOCOL* self, BOOLEAN sort_offers);
  EFI_STATUS(EFIAPI* Discover)(EFI_PXE_BASE_CODE_PROTOCOL* self, UINT16 type, UINT16* layer, BOOLEAN use_bis,
                               const EFI_PXE_BASE_CODE_DISCOVER_INFO* info);
  EFI_STATUS(EFIAPI* Mtftp)(EFI_PXE_BASE_CODE_PROTOCOL* self, EFI_PXE_BASE_CODE_TFTP_OPCODE operation, void* buffer,
                            BOOLEAN overwrite, UINT64* size, const UINTN* block_size, const EFI_IP_ADDRESS* server,
                            const CHAR8* filename, const EFI_PXE_BASE_CODE_MTFTP_INFO* info, BOOLEAN dont_use_buffer);
  EFI_STATUS(EFIAPI* UdpWrite)(EFI_PXE_BASE_CODE_PROTOCOL* self, UINT16 flags, const EFI_IP_ADDRESS* destination,
                               const UINT16* destination_port, const EFI_IP_ADDRESS* gateway,
                               const EFI_IP_ADDRESS* source, UINT16* source_port, const UINTN* header_size,
                               const void* header, const UINTN* size, const void* buffer);
  EFI_STATUS(EFIAPI* UdpRead)(EFI_PXE_BASE_CODE_PROTOCOL* self, UINT16 flags, EFI_IP_ADDRESS* destination,
                              UINT16* destination_port, EFI_IP_ADDRESS* source, UINT16* source_port,
                              const UINTN* header_size, void* header, UINTN* size, void* buffer);
  EFI_STATUS(EFIAPI* SetIpFilter)(EFI_PXE_BASE_CODE_PROTOCOL* self, const EFI_PXE_BASE_CODE_IP_FILTER* filter);
  EFI_STATUS(EFIAPI* Arp)(EFI_PXE_BASE_CODE_PROTOCOL* self, const EFI_IP_ADDRESS* ip, EFI_MAC_ADDRESS* mac);
  EFI_STATUS(EFIAPI* SetParameters)(EFI_PXE_BASE_CODE_PROTOCOL* self, const BOOLEAN* auto_arp, const BOOLEAN* send_guid,
                                    const UINT8* ttl, const UINT8* tos, const BOOLEAN* make_callback);
  EFI_STATUS(EFIAPI* SetStationIp)(EFI_PXE_BASE_CODE_PROTOCOL* self, const EFI_IP_ADDRESS* station,
                                   const EFI_IP_ADDRESS* mask);
  EFI_STATUS(EFIAPI* SetPackets)(EFI_PXE_BASE_CODE_PROTOCOL* self, const BOOLEAN* dhcp_discover_valid,
                                 const BOOLEAN* dhcp_ack_received, const BOOLEAN* proxy_offer_received,
                                 const BOOLEAN* pxe_discover_valid, const BOOLEAN* pxe_reply_received,
                                 const BOOLEAN* pxe_bis_reply_received, const EFI_PXE_BASE_CODE_PACKET* dhcp_discover,
                                 const EFI_PXE_BASE_CODE_PACKET* dhcp_ack, const EFI_PXE_BASE_CODE_PACKET* proxy_offer,
                                 const EFI_PXE_BASE_CODE_PACKET* pxe_discover,
                                 const EFI_PXE_BASE_CODE_PACKET* pxe_reply,
                                 const EFI_PXE_BASE_CODE_PACKET* pxe_bis_reply);
  EFI_PXE_BASE_CODE_MODE* Mode;
};
static_assert(sizeof(EFI_PXE_BASE_CODE_PROTOCOL) == 112);
