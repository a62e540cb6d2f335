#include "lib/hii/protocols.h"

#include "lib/services/protocol.h"

constinit EFI_HII_STRING_PROTOCOL* gHiiStringProtocol = nullptr;
constinit EFI_HII_DATABASE_PROTOCOL* gHiiDatabaseProtocol = nullptr;
constinit EFI_HII_CONFIG_ROUTING_PROTOCOL* gHiiConfigRoutingProtocol = nullptr;
constinit EFI_HII_FONT_PROTOCOL* gHiiFontProtocol = nullptr;
constinit EFI_HII_IMAGE_PROTOCOL* gHiiImageProtocol = nullptr;

Result<void> HiiServicesConstructor() {
  gHiiStringProtocol = TRY(LocateProtocol<EFI_HII_STRING_PROTOCOL>());
  gHiiDatabaseProtocol = TRY(LocateProtocol<EFI_HII_DATABASE_PROTOCOL>());
  gHiiConfigRoutingProtocol = TRY(LocateProtocol<EFI_HII_CONFIG_ROUTING_PROTOCOL>());
  gHiiFontProtocol = FindProtocol<EFI_HII_FONT_PROTOCOL>();
  gHiiImageProtocol = FindProtocol<EFI_HII_IMAGE_PROTOCOL>();
  return {};
}
