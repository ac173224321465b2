// SetDocument on random text, a walk over every element and attribute, then random edits and a
// second walk, under a single-byte-safe and a double-byte system code page.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/code_page.h"
#include "support/xml/xml_document.h"

namespace {

// Caps how deep Walk recurses so that deeply nested input cannot exhaust the stack. At depth 48
// the elements are still found, but none is entered.
constexpr int kMaxDepth = 48;
constexpr int kMaxEdits = 64;

// For each element found at this level, reads the fuzzed attribute name and a fixed "a" on the
// element and on each of its children, then descends. LeaveElement runs only when EnterElement
// succeeded, so every entry is undone before the next FindElement.
void Walk(support::XmlDocument& document, const std::string& attribute, int depth) {
  while (document.FindElement()) {
    document.GetAttribute(attribute);
    document.GetAttribute("a");
    while (document.FindChildElement()) {
      document.GetChildAttribute(attribute);
    }
    if (depth < kMaxDepth && document.EnterElement()) {
      Walk(document, attribute, depth + 1);
      document.LeaveElement();
    }
  }
}

void Edit(support::XmlDocument& document, FuzzedDataProvider& provider) {
  // At most 64 operations. The loop also stops once the input is used up, because from then on the
  // provider yields only zeros and empty strings.
  const int edits = provider.ConsumeIntegralInRange(0, kMaxEdits);
  for (int i = 0; i < edits && provider.remaining_bytes() > 0; ++i) {
    const std::string name = provider.ConsumeRandomLengthString(16);
    // Choices 0 to 9, with 9 landing on default. Enter, Leave and Remove come in any order with no
    // balancing, so the document has to withstand unmatched calls.
    switch (provider.ConsumeIntegralInRange(0, 9)) {
      case 0:
        document.FindElement(name);
        break;
      case 1:
        document.EnterElement();
        break;
      case 2:
        document.LeaveElement();
        break;
      case 3:
        document.AddElement(name, provider.ConsumeRandomLengthString(16),
                            provider.ConsumeIntegral<uint32_t>());
        break;
      case 4:
        document.SetAttribute(name, provider.ConsumeRandomLengthString(16));
        break;
      case 5:
        document.RemoveElement();
        break;
      case 6:
        document.FindChildElement(name);
        break;
      case 7:
        document.ResetMainPosition();
        break;
      case 8:
        document.GetChildAttribute(name);
        break;
      default:
        document.ResetPosition();
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  // The first byte picks either the double-byte code page 936 or UTF-8 (65001).
  platform::SetSystemCodePage(provider.ConsumeBool() ? 936 : 65001);
  const std::string attribute = provider.ConsumeRandomLengthString(12);
  // Consumed after the attribute name. Asking for size bytes lets the text take the rest of the
  // input, unless a lone backslash ends it early.
  const std::string text = provider.ConsumeRandomLengthString(size);
  support::XmlDocument document;
  document.SetDocument(text);
  Walk(document, attribute, 0);
  document.ResetPosition();
  Edit(document, provider);
  document.ResetPosition();
  Walk(document, attribute, 0);
  // Edits must leave a text that indexes cleanly again.
  support::XmlDocument reparsed(document.GetDocument());
  Walk(reparsed, attribute, 0);
  return 0;
}
