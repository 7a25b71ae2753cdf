/*
 * Keeps attributes of all streams in one vector, in the order they were added, and answers queries
 * by position within a stream. The typed Add functions append values already in stored form, while
 * AddAttribute and SetAttribute check a caller's raw bytes against the declared type first.
 * OfStream defines the numbering that the count, lookup and add calls share. Language indexes are
 * accepted but not stored.
 */
#include "platform/wm/AttributeStore.h"

#include <cstring>
#include <limits>

namespace trackfuse::wm {

namespace {

std::vector<uint8_t> BytesOf(const void* p, size_t cb) {
  const auto* b = static_cast<const uint8_t*>(p);
  // The braces choose the iterator-range constructor, as pointers do not convert to bytes. A null
  // p with cb 0 gives an empty vector.
  return {b, b + cb};
}

std::vector<uint8_t> TextBytes(std::u16string_view text) {
  // The stored value includes its terminator, as ValueFitsType demands of strings: "AB" becomes 3
  // units, 6 bytes.
  std::u16string withNul(text);
  withNul += u'\0';
  return BytesOf(withNul.data(), withNul.size() * sizeof(char16_t));
}

bool ValueFitsType(WMT_ATTR_DATATYPE type, const uint8_t* pValue, uint32_t cb) {
  switch (type) {
  case WMT_TYPE_DWORD:
  case WMT_TYPE_BOOL:
    return cb == 4;
  case WMT_TYPE_QWORD:
    return cb == 8;
  case WMT_TYPE_WORD:
    return cb == 2;
  case WMT_TYPE_GUID:
    return cb == 16;
  case WMT_TYPE_STRING: {
    // An empty text is therefore 2 bytes, never 0. This test also keeps a null pValue, allowed
    // only with length 0, from being read below.
    if (cb < 2 || cb % 2 != 0) return false;
    char16_t last;
    // Copied out because a byte pointer need not be aligned for char16_t.
    std::memcpy(&last, pValue + cb - 2, 2);
    return last == u'\0';
  }
  case WMT_TYPE_BINARY:
    return true;
  }
  // Reached when a caller passes a number that is none of the enumerators.
  return false;
}

} // namespace

// Appends without looking for the name, so a name can occur more than once; SetAttribute then
// changes the first of them.
void AttributeStore::AddText(std::u16string_view name, std::u16string_view text) {
  attributes_.push_back({0, std::u16string(name), WMT_TYPE_STRING, TextBytes(text)});
}

void AttributeStore::AddDword(std::u16string_view name, uint32_t value) {
  attributes_.push_back({0, std::u16string(name), WMT_TYPE_DWORD, BytesOf(&value, sizeof value)});
}

void AttributeStore::AddQword(std::u16string_view name, uint64_t value) {
  attributes_.push_back({0, std::u16string(name), WMT_TYPE_QWORD, BytesOf(&value, sizeof value)});
}

void AttributeStore::AddBool(std::u16string_view name, bool value) {
  // Widened to 32 bits, the size ValueFitsType expects of a WMT_TYPE_BOOL.
  const uint32_t v = value ? 1 : 0;
  attributes_.push_back({0, std::u16string(name), WMT_TYPE_BOOL, BytesOf(&v, sizeof v)});
}

// The pointers lead into attributes_ and hold only until the next attribute is added, which may
// reallocate the vector.
std::vector<const Attribute*> AttributeStore::OfStream(uint16_t wStreamNum) const {
  const uint16_t stream = wStreamNum == kAllStreams ? 0 : wStreamNum;
  std::vector<const Attribute*> found;
  for (const Attribute& a : attributes_)
    if (a.wStreamNum == stream) found.push_back(&a);
  return found;
}

HRESULT AttributeStore::GetAttributeCountEx(uint16_t wStreamNum, uint16_t* pcAttributes) const {
  if (!pcAttributes) return E_POINTER;
  const size_t n = OfStream(wStreamNum).size();
  if (n > std::numeric_limits<uint16_t>::max()) return E_UNEXPECTED;
  *pcAttributes = static_cast<uint16_t>(n);
  return S_OK;
}

// Meant for two calls: with null buffers it returns the type and both lengths, then the caller
// passes buffers of that size. The name length counts characters with the terminator, the data
// length bytes: "Title" with the text "AB" gives 6 and 6.
HRESULT AttributeStore::GetAttributeByIndexEx(uint16_t wStreamNum, uint16_t wIndex,
                                              char16_t* pwszName, uint16_t* pwNameLen,
                                              WMT_ATTR_DATATYPE* pType, uint16_t* pwLangIndex,
                                              uint8_t* pValue, uint32_t* pdwDataLength) const {
  if (!pwNameLen || !pType || !pdwDataLength) return E_POINTER;
  const auto found = OfStream(wStreamNum);
  if (wIndex >= found.size()) return E_INVALIDARG;
  const Attribute& a = *found[wIndex];
  const size_t cchName = a.name.size() + 1;
  if (cchName > std::numeric_limits<uint16_t>::max()) return E_UNEXPECTED;
  const auto cbValue = static_cast<uint32_t>(a.value.size());
  *pType = a.type;
  if (pwLangIndex) *pwLangIndex = 0;
  // A short buffer does not end the call. The other one is still filled if it is large enough, and
  // both needed lengths are returned with the error.
  bool bShort = false;
  if (pwszName) {
    if (*pwNameLen < cchName) {
      bShort = true;
    } else {
      std::memcpy(pwszName, a.name.data(), a.name.size() * sizeof(char16_t));
      pwszName[a.name.size()] = u'\0';
    }
  }
  if (pValue) {
    if (*pdwDataLength < cbValue)
      bShort = true;
    else if (cbValue)
      std::memcpy(pValue, a.value.data(), cbValue);
  }
  *pwNameLen = static_cast<uint16_t>(cchName);
  *pdwDataLength = cbValue;
  return bShort ? ASF_E_BUFFERTOOSMALL : S_OK;
}

HRESULT AttributeStore::AddAttribute(uint16_t wStreamNum, const char16_t* pszName,
                                     uint16_t* pwIndex, WMT_ATTR_DATATYPE Type, uint16_t,
                                     const uint8_t* pValue, uint32_t dwLength) {
  if (!pszName || (dwLength && !pValue)) return E_POINTER;
  const std::u16string name(pszName);
  if (name.empty() || !ValueFitsType(Type, pValue, dwLength)) return E_INVALIDARG;
  const uint16_t stream = wStreamNum == kAllStreams ? 0 : wStreamNum;
  // The count before the append is the new attribute's index: with two present it gets 2.
  const size_t index = OfStream(stream).size();
  if (index >= std::numeric_limits<uint16_t>::max()) return E_UNEXPECTED;
  attributes_.push_back({stream, name, Type, BytesOf(pValue, dwLength)});
  if (pwIndex) *pwIndex = static_cast<uint16_t>(index);
  return S_OK;
}

HRESULT AttributeStore::SetAttribute(uint16_t wStreamNum, const char16_t* pszName,
                                     uint16_t* pwIndex, WMT_ATTR_DATATYPE Type, uint16_t wLangIndex,
                                     const uint8_t* pValue, uint32_t dwLength) {
  if (!pszName || (dwLength && !pValue)) return E_POINTER;
  const uint16_t stream = wStreamNum == kAllStreams ? 0 : wStreamNum;
  uint16_t index = 0;
  for (Attribute& a : attributes_) {
    if (a.wStreamNum != stream) continue;
    if (a.name == pszName) {
      // Checked before anything is assigned, so a refused value leaves the old attribute intact.
      if (!ValueFitsType(Type, pValue, dwLength)) return E_INVALIDARG;
      // Replacing in place keeps the other attributes' indexes; the type may change with the
      // value.
      a.type = Type;
      a.value = BytesOf(pValue, dwLength);
      if (pwIndex) *pwIndex = index;
      return S_OK;
    }
    // Counts this stream's attributes only: with entries of streams 0, 1, 0 the last one has index
    // 1.
    ++index;
  }
  return AddAttribute(wStreamNum, pszName, pwIndex, Type, wLangIndex, pValue, dwLength);
}

} // namespace trackfuse::wm
