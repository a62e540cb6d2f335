// The firmware's HII protocols, located once when an image starts.
#pragma once

#include "lib/base/result.h"
#include "uefi/hii_config.h"
#include "uefi/hii_database.h"
#include "uefi/hii_font.h"
#include "uefi/hii_string.h"

extern constinit EFI_HII_STRING_PROTOCOL* gHiiStringProtocol;
extern constinit EFI_HII_DATABASE_PROTOCOL* gHiiDatabaseProtocol;
// These three may stay null: firmware without a form browser may route no configuration.
extern constinit EFI_HII_FONT_PROTOCOL* gHiiFontProtocol;
extern constinit EFI_HII_IMAGE_PROTOCOL* gHiiImageProtocol;
extern constinit EFI_HII_CONFIG_ROUTING_PROTOCOL* gHiiConfigRoutingProtocol;

// For the image's list of libraries, ahead of any use of this one. Refuses the start unless the string and
// database protocols exist.
Result<void> HiiServicesConstructor();
