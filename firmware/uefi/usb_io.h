// One interface of a USB device, and its descriptors.
#pragma once

#include "uefi/base.h"

// Defines the wire layouts of USB requests and descriptors, and the function table that drives one
// interface of a device. A caller reads the interface and endpoint descriptors first, then passes
// the endpoint addresses found there to the transfer functions; control transfers take a request
// instead and go to endpoint zero. Multi-byte fields are little-endian, as on the bus, so they can
// be read in place. The structs are packed because some have odd sizes that padding would round
// up.
struct [[gnu::packed]] EFI_USB_DEVICE_REQUEST {
  UINT8 RequestType;
  UINT8 Request;
  UINT16 Value;
  UINT16 Index;
  UINT16 Length;
};
static_assert(sizeof(EFI_USB_DEVICE_REQUEST) == 8);

// The three Str fields are string numbers for UsbGetStringDescriptor, with 0 for a string that the
// device lacks. Bcd fields hold decimal digits in hex: 0x0210 is 2.10.
struct [[gnu::packed]] EFI_USB_DEVICE_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  UINT16 BcdUSB;
  UINT8 DeviceClass;
  UINT8 DeviceSubClass;
  UINT8 DeviceProtocol;
  UINT8 MaxPacketSize0;
  UINT16 IdVendor;
  UINT16 IdProduct;
  UINT16 BcdDevice;
  UINT8 StrManufacturer;
  UINT8 StrProduct;
  UINT8 StrSerialNumber;
  UINT8 NumConfigurations;
};
static_assert(sizeof(EFI_USB_DEVICE_DESCRIPTOR) == 18);

// TotalLength counts this descriptor together with the interface and endpoint descriptors that
// follow it, so it exceeds Length when there are any.
struct [[gnu::packed]] EFI_USB_CONFIG_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  UINT16 TotalLength;
  UINT8 NumInterfaces;
  UINT8 ConfigurationValue;
  UINT8 Configuration;
  UINT8 Attributes;
  UINT8 MaxPower;
};
static_assert(sizeof(EFI_USB_CONFIG_DESCRIPTOR) == 9);

// NumEndpoints leaves out endpoint zero, so valid indexes for UsbGetEndpointDescriptor run from 0
// to NumEndpoints - 1.
struct [[gnu::packed]] EFI_USB_INTERFACE_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  UINT8 InterfaceNumber;
  UINT8 AlternateSetting;
  UINT8 NumEndpoints;
  UINT8 InterfaceClass;
  UINT8 InterfaceSubClass;
  UINT8 InterfaceProtocol;
  UINT8 Interface;
};
static_assert(sizeof(EFI_USB_INTERFACE_DESCRIPTOR) == 9);

// Bit 7 of EndpointAddress gives the direction and the low four bits the number: 0x81 is endpoint
// 1 towards the host, 0x01 the same number away from it.
struct [[gnu::packed]] EFI_USB_ENDPOINT_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  UINT8 EndpointAddress;
  UINT8 Attributes;
  UINT16 MaxPacketSize;
  UINT8 Interval;
};
static_assert(sizeof(EFI_USB_ENDPOINT_DESCRIPTOR) == 7);

enum EFI_USB_DATA_DIRECTION : UINT32 { EfiUsbDataIn, EfiUsbDataOut, EfiUsbNoData };

using EFI_ASYNC_USB_TRANSFER_CALLBACK = EFI_STATUS(EFIAPI*)(void* data, UINTN length, void* context, UINT32 status);

inline constexpr EFI_GUID EFI_USB_IO_PROTOCOL_GUID = "2b2f68d6-0cd2-44cf-8e8b-bba20b1b5b75"_guid;

struct EFI_USB_IO_PROTOCOL {
  static constexpr const EFI_GUID& kGuid = EFI_USB_IO_PROTOCOL_GUID;

  // The direction must agree with bit 7 of the request's RequestType, and length with its Length.
  // Timeouts are in milliseconds, and 0 waits without limit.
  EFI_STATUS(EFIAPI* UsbControlTransfer)(EFI_USB_IO_PROTOCOL* self, const EFI_USB_DEVICE_REQUEST* request,
                                         EFI_USB_DATA_DIRECTION direction, UINT32 timeout, void* data, UINTN length,
                                         UINT32* status);
  // The endpoint address alone decides the direction. The length goes in as the buffer's size and
  // comes back as the bytes moved.
  EFI_STATUS(EFIAPI* UsbBulkTransfer)(EFI_USB_IO_PROTOCOL* self, UINT8 endpoint, void* data, UINTN* length,
                                      UINTN timeout, UINT32* status);
  // True starts polling at the given interval in milliseconds; false ends the transfer on that
  // endpoint, after which the callback's context may be released.
  EFI_STATUS(EFIAPI* UsbAsyncInterruptTransfer)(EFI_USB_IO_PROTOCOL* self, UINT8 endpoint, BOOLEAN is_new_transfer,
                                                UINTN polling_interval, UINTN length,
                                                EFI_ASYNC_USB_TRANSFER_CALLBACK callback, void* context);
  EFI_STATUS(EFIAPI* UsbSyncInterruptTransfer)(EFI_USB_IO_PROTOCOL* self, UINT8 endpoint, void* data, UINTN* length,
                                               UINTN timeout, UINT32* status);
  EFI_STATUS(EFIAPI* UsbIsochronousTransfer)(EFI_USB_IO_PROTOCOL* self, UINT8 endpoint, void* data, UINTN length,
                                             UINT32* status);
  EFI_STATUS(EFIAPI* UsbAsyncIsochronousTransfer)(EFI_USB_IO_PROTOCOL* self, UINT8 endpoint, void* data, UINTN length,
                                                  EFI_ASYNC_USB_TRANSFER_CALLBACK callback, void* context);
  EFI_STATUS(EFIAPI* UsbGetDeviceDescriptor)(EFI_USB_IO_PROTOCOL* self, EFI_USB_DEVICE_DESCRIPTOR* descriptor);
  EFI_STATUS(EFIAPI* UsbGetConfigDescriptor)(EFI_USB_IO_PROTOCOL* self, EFI_USB_CONFIG_DESCRIPTOR* descriptor);
  EFI_STATUS(EFIAPI* UsbGetInterfaceDescriptor)(EFI_USB_IO_PROTOCOL* self, EFI_USB_INTERFACE_DESCRIPTOR* descriptor);
  EFI_STATUS(EFIAPI* UsbGetEndpointDescriptor)(EFI_USB_IO_PROTOCOL* self, UINT8 index,
                                               EFI_USB_ENDPOINT_DESCRIPTOR* descriptor);
  // The text is allocated for the caller, who frees it with FreePool.
  EFI_STATUS(EFIAPI* UsbGetStringDescriptor)(EFI_USB_IO_PROTOCOL* self, UINT16 language, UINT8 string_id,
                                             CHAR16** text);
  // The table stays the driver's and must not be freed. Its size is in bytes, so 4 means two
  // languages.
  EFI_STATUS(EFIAPI* UsbGetSupportedLanguages)(EFI_USB_IO_PROTOCOL* self, UINT16** languages, UINT16* table_size);
  EFI_STATUS(EFIAPI* UsbPortReset)(EFI_USB_IO_PROTOCOL* self);
};
static_assert(sizeof(EFI_USB_IO_PROTOCOL) == 104);
