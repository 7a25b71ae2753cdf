#pragma once
// Header attributes of one file, in the order they were added, answering
// IWMHeaderInfo3's calls: the reader fills it from the file, the writer from
// its user.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wm/wmsdk.h"

namespace trackfuse::wm {

struct Attribute {
  uint16_t wStreamNum; // 0: the file
  std::u16string name;
  WMT_ATTR_DATATYPE type;
  std::vector<uint8_t> value; // as the SDK lays it out (texts with their NUL)
};

class AttributeStore {
public:
  void Clear() { attributes_.clear(); }
  const std::vector<Attribute>& All() const { return attributes_; }

  // Convenience for the reader.
  void AddText(std::u16string_view name, std::u16string_view text);
  void AddDword(std::u16string_view name, uint32_t value);
  void AddQword(std::u16string_view name, uint64_t value);
  void AddBool(std::u16string_view name, bool value);

  // kAllStreams and 0 both count the file's own attributes.
  HRESULT GetAttributeCountEx(uint16_t wStreamNum, uint16_t* pcAttributes) const;
  HRESULT GetAttributeByIndexEx(uint16_t wStreamNum, uint16_t wIndex, char16_t* pwszName,
                                uint16_t* pwNameLen, WMT_ATTR_DATATYPE* pType,
                                uint16_t* pwLangIndex, uint8_t* pValue,
                                uint32_t* pdwDataLength) const;
  // Checks the value against its type (a text must end in NUL and have an
  // even length; numbers have their size).
  HRESULT AddAttribute(uint16_t wStreamNum, const char16_t* pszName, uint16_t* pwIndex,
                       WMT_ATTR_DATATYPE Type, uint16_t wLangIndex, const uint8_t* pValue,
                       uint32_t dwLength);

  // As AddAttribute, but a name the stream already has gets the new type and
  // value in its place (and keeps its index).
  HRESULT SetAttribute(uint16_t wStreamNum, const char16_t* pszName, uint16_t* pwIndex,
                       WMT_ATTR_DATATYPE Type, uint16_t wLangIndex, const uint8_t* pValue,
                       uint32_t dwLength);

private:
  std::vector<const Attribute*> OfStream(uint16_t wStreamNum) const;

  std::vector<Attribute> attributes_;
};

} // namespace trackfuse::wm
