// Whether a file that bears a product file's name is that product file:
// its content must be the product file's as built (the remover's own file
// for WENTRAX.EXE), and an archive must hold exactly the product files.
// Another product's README.DOC or the user's own MENU.VRL is not ours.
#pragma once

#include "platform/platform.h"
#include "platform/platform_host.h"

// `name` is an entry of the open folder `folder` and is on the product
// file list. Gives what tells the file that was checked apart, so that
// only that file is deleted.
bool IsOurProductFile(int folder, const char* name, PlatFolderId* identity);
