// An Ethernet card on the PCI bus, with the simple network protocol.
#pragma once

#include <deque>

#include "board/core/path_bytes.h"
#include "board/devices/network/ethernet.h"
#include "board/devices/network/wire.h"
#include "lib/base/served.h"
#include "uefi/pci_io.h"
#include "uefi/simple_network.h"

namespace board {

// The cards' interrupt line: an event group that is signalled while any of them holds a frame.
inline constexpr EFI_GUID kFrameWaitingGroup = "6d0f53c2-8a47-4be1-9c35-71e2b04fa9d8"_guid;

class NetworkAdapter final : public Device {
 public:
  // The card's address is 02:56:58:00:00:01 plus `index`.
  NetworkAdapter(std::unique_ptr<Wire> wire, UINT8 index);

  void PowerOn() override;
  void Poll() override;
  void OnIdle(Idle& idle) override;

  EFI_HANDLE handle() const { return handle_; }

 private:
  EFI_STATUS Start();
  EFI_STATUS Stop();
  Result<void> Initialize(UINTN extra_rx_size, UINTN extra_tx_size);
  Result<void> Reset(BOOLEAN extended);
  Result<void> Shutdown();
  Result<void> ReceiveFilters(UINT32 enable, UINT32 disable, BOOLEAN reset_groups, UINTN group_count,
                              const EFI_MAC_ADDRESS* groups);
  Result<void> MCastIpToMac(BOOLEAN ipv6, const EFI_IP_ADDRESS* ip, EFI_MAC_ADDRESS* mac);
  Result<void> GetStatus(UINT32* interrupts, void** recycled);
  Result<void> Transmit(UINTN header_size, UINTN size, void* buffer, const EFI_MAC_ADDRESS* source,
                        const EFI_MAC_ADDRESS* destination, const UINT16* type);
  Result<void> Receive(UINTN* header_size, UINTN* size, void* buffer, EFI_MAC_ADDRESS* source,
                       EFI_MAC_ADDRESS* destination, UINT16* type);

  EFI_STATUS GetLocation(UINTN* segment, UINTN* bus, UINTN* device, UINTN* function);

  static void EFIAPI OnWait(EFI_EVENT event, void* self);
  Result<void> CheckRunning() const;
  bool Accepts(const Mac& destination) const;
  // Whether a frame is held now.
  bool Fetch();

  std::unique_ptr<Wire> wire_;
  Mac address_;
  UINT8 pci_device_;
  PathBytes pci_path_;
  // It only tells where the card is.
  Served<EFI_PCI_IO_PROTOCOL, NetworkAdapter> pci_{{.GetLocation = Member<&NetworkAdapter::GetLocation>::Call}, this};
  PathBytes path_;
  EFI_HANDLE handle_ = nullptr;
  EFI_EVENT interrupt_ = nullptr;
  EFI_SIMPLE_NETWORK_MODE mode_{};
  Served<EFI_SIMPLE_NETWORK_PROTOCOL, NetworkAdapter> protocol_;
  // One byte longer than any frame, to tell those that are too long.
  std::array<UINT8, kLargestFrame + 1> held_{};
  size_t held_size_ = 0;
  std::deque<void*> sent_buffers_;
  Duration answer_due_{};
};

}  // namespace board
