/*
 * Decodes the bytes of an "ICON" resource into an Image.
 */
#include "framework/icons.h"

#include "framework/resource_access.h"

namespace framework {

Image LoadIconResource(int id) { return Image::FromBytes(FindResourceBytes("ICON", id)); }

}  // namespace framework
