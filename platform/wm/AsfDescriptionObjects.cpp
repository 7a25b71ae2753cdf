/*
 * Serialises the attributes of stream number 0 into at most two ASF objects. Build sorts them:
 * text attributes with one of five fixed names go into the Content Description Object, the rest
 * into the extended one as name, type and value records. One attribute that does not fit fails the
 * whole build. ObjectWriter collects each object's bytes, and its size is filled in last, once it
 * is known.
 */
#include "platform/wm/AsfDescriptionObjects.h"

#include <array>
#include <limits>
#include <string_view>

#include "platform/common/Endian.h"
#include "platform/wm/AsfObjects.h"

namespace trackfuse::wm {

namespace {

using endian::PutLE16;

// Lengths and the descriptor count are stored as 16-bit words, so 65535 limits them all.
constexpr size_t kMaxField = std::numeric_limits<uint16_t>::max();

// In the order of the Content Description Object's fields.
constexpr std::array<std::u16string_view, 5> kDescriptionFields = {
    u"Title", u"Author", u"Copyright", u"Description", u"Rating"};

// ASF's descriptor value types differ from the attribute types' numbers.
uint16_t DescriptorType(WMT_ATTR_DATATYPE type) {
  switch (type) {
  case WMT_TYPE_STRING:
    return 0;
  case WMT_TYPE_BINARY:
    return 1;
  case WMT_TYPE_BOOL:
    return 2;
  case WMT_TYPE_DWORD:
    return 3;
  case WMT_TYPE_QWORD:
    return 4;
  case WMT_TYPE_WORD:
    return 5;
  case WMT_TYPE_GUID:
    break;
  }
  // Marks a type that has no descriptor number; Fits rejects it, so Build never writes this value.
  return 0xFFFF;
}

bool IsTextNamed(const Attribute& a, std::u16string_view name) {
  return a.type == WMT_TYPE_STRING && a.name == name;
}

// The attribute that fills a content description field: the last one of
// that name wins (there is one per name in the writer).
const Attribute* FieldAttribute(const std::vector<Attribute>& attributes,
                                std::u16string_view name) {
  const Attribute* found = nullptr;
  for (const Attribute& a : attributes)
    if (a.wStreamNum == 0 && IsTextNamed(a, name)) found = &a;
  return found;
}

bool IsDescriptionField(const Attribute& a) {
  for (std::u16string_view field : kDescriptionFields)
    if (IsTextNamed(a, field)) return true;
  return false;
}

class ObjectWriter {
public:
  explicit ObjectWriter(const asf::ObjectId& id) : bytes_(id.begin(), id.end()) {
    // Zero-fills the header behind the 16-byte id; Done later puts the size there.
    bytes_.resize(asf::kObjectHeaderSize);
  }
  void Word(uint16_t v) {
    const size_t at = Grow(2);
    PutLE16(&bytes_[at], v);
  }
  void Raw(const uint8_t* p, size_t cb) { bytes_.insert(bytes_.end(), p, p + cb); }
  void Utf16(std::u16string_view text) {
    for (char16_t c : text)
      Word(c);
  }
  // The object with its size in place.
  std::vector<uint8_t> Done() {
    asf::PutLE64(&bytes_[16], bytes_.size());
    // Moves the buffer out, so the writer must not be used after Done.
    return std::move(bytes_);
  }

private:
  size_t Grow(size_t cb) {
    bytes_.resize(bytes_.size() + cb);
    // Gives an offset, not a pointer, to the start of the new bytes, since resizing may move the
    // buffer.
    return bytes_.size() - cb;
  }
  std::vector<uint8_t> bytes_;
};

// An empty text is stored as length 0 here, not as its NUL.
size_t FieldLength(const Attribute* a) {
  // Two bytes hold just the UTF-16 NUL. A one-letter text takes 4 bytes and is stored whole, NUL
  // included.
  if (!a || a->value.size() <= 2) return 0;
  return a->value.size();
}

std::vector<uint8_t> ContentDescription(const std::vector<Attribute>& attributes) {
  ObjectWriter object(asf::kContentDescriptionObject);
  // All five lengths precede the first text, so the attributes found are kept for a second pass in
  // the same order.
  std::array<const Attribute*, kDescriptionFields.size()> fields{};
  for (size_t i = 0; i < fields.size(); ++i) {
    fields[i] = FieldAttribute(attributes, kDescriptionFields[i]);
    object.Word(static_cast<uint16_t>(FieldLength(fields[i])));
  }
  for (const Attribute* a : fields)
    if (FieldLength(a)) object.Raw(a->value.data(), a->value.size());
  return object.Done();
}

} // namespace

bool AsfDescriptionObjects::Fits(const Attribute& a) {
  // The added character is the name's NUL: 32766 characters need 65534 bytes and fit, 32767 need
  // 65536 and do not.
  return DescriptorType(a.type) != 0xFFFF && (a.name.size() + 1) * 2 <= kMaxField &&
         a.value.size() <= kMaxField;
}

std::optional<AsfObjectRun> AsfDescriptionObjects::Build(const std::vector<Attribute>& attributes) {
  AsfObjectRun run;
  bool bAnyField = false;
  std::vector<const Attribute*> extended;
  for (const Attribute& a : attributes) {
    if (a.wStreamNum != 0) continue;
    if (!Fits(a)) return std::nullopt;
    // The type counts as well as the name: a binary "Title" goes to the extended object.
    if (IsDescriptionField(a))
      bAnyField = true;
    else
      extended.push_back(&a);
  }
  if (extended.size() > kMaxField) return std::nullopt;
  if (bAnyField) {
    const auto object = ContentDescription(attributes);
    run.bytes.insert(run.bytes.end(), object.begin(), object.end());
    ++run.nObjects;
  }
  if (!extended.empty()) {
    ObjectWriter object(asf::kExtendedContentDescriptionObject);
    object.Word(static_cast<uint16_t>(extended.size()));
    for (const Attribute* a : extended) {
      object.Word(static_cast<uint16_t>((a->name.size() + 1) * 2));
      object.Utf16(a->name);
      // The name's NUL, already counted in its length: a 4-character name is stored with length
      // 10.
      object.Word(0);
      object.Word(DescriptorType(a->type));
      object.Word(static_cast<uint16_t>(a->value.size()));
      object.Raw(a->value.data(), a->value.size());
    }
    const auto bytes = object.Done();
    run.bytes.insert(run.bytes.end(), bytes.begin(), bytes.end());
    ++run.nObjects;
  }
  // With no attribute for stream number 0, the run is returned without an object, which differs
  // from the nullopt of a failure.
  return run;
}

} // namespace trackfuse::wm
