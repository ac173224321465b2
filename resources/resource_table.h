#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "string_table.h"

// The program's embedded resources, addressed by number: dialog templates, the string table and
// the images rendered at build time.
namespace resources {

// One control of a dialog template; position and size in dialog units.
struct ControlTemplate {
  int id;
  const char* className;  // "Button", "Static", "Edit", "msctls_progress32"
  const char* caption;    // UTF-8
  uint32_t style;         // window style bits plus the class's own low bits
  int x;
  int y;
  int cx;
  int cy;
};

struct DialogTemplate {
  int id;
  uint32_t style;
  int cx;  // dialog units
  int cy;
  const char* caption;  // UTF-8
  std::span<const ControlTemplate> controls;
};

struct BinaryResource {
  const char* type;  // "PNG", "GIF", ...
  int id;
  const unsigned char* data;
  std::size_t size;
};

// Null when no template has the number.
const DialogTemplate* FindDialogTemplate(int id);
// Every image embedded at build time.
std::span<const BinaryResource> EmbeddedImages();

}  // namespace resources
