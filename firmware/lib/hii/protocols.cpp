#include "lib/hii/protocols.h"

#include "lib/services/image.h"

constinit EFI_HII_STRING_PROTOCOL* gHiiStringProtocol = nullptr;
constinit EFI_HII_DATABASE_PROTOCOL* gHiiDatabaseProtocol = nullptr;
constinit EFI_HII_CONFIG_ROUTING_PROTOCOL* gHiiConfigRoutingProtocol = nullptr;
constinit EFI_HII_FONT_PROTOCOL* gHiiFontProtocol = nullptr;
constinit EFI_HII_IMAGE_PROTOCOL* gHiiImageProtocol = nullptr;

Result<void> HiiServicesConstructor() {
  gHiiStringProtocol = TRY(RequireProtocol<EFI_HII_STRING_PROTOCOL>("HII string protocol"));
  gHiiDatabaseProtocol = TRY(RequireProtocol<EFI_HII_DATABASE_PROTOCOL>("HII database protocol"));
  gHiiConfigRoutingProtocol = FindProtocol<EFI_HII_CONFIG_ROUTING_PROTOCOL>();
  gHiiFontProtocol = FindProtocol<EFI_HII_FONT_PROTOCOL>();
  gHiiImageProtocol = FindProtocol<EFI_HII_IMAGE_PROTOCOL>();
  return {};
}
