#include <objidl.h>
#include <shlwapi.h>
#include <windows.h>
#include <xmllite.h>

#include <cstdio>

#include "packer/base/windows1252.h"
#include "packer/resources/xml_reader.h"

namespace packer {
namespace {

using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

std::string utf8_of(const wchar_t* text, UINT length) {
    return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

template <class T>
struct Released {
    T* pointer = nullptr;
    ~Released() {
        if (pointer) pointer->Release();
    }
};

std::string hresult(HRESULT code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(code));
    return text;
}

XmlName name_of(IXmlReader* reader) {
    const wchar_t* text = nullptr;
    UINT length = 0;
    XmlName name;
    if (SUCCEEDED(reader->GetNamespaceUri(&text, &length))) name.space = utf8_of(text, length);
    if (SUCCEEDED(reader->GetLocalName(&text, &length))) name.local = utf8_of(text, length);
    return name;
}

}  // namespace

Status read_xml(ByteView document, XmlEvents& events) {
    // XmlLite is part of Windows; the toolchain has its header but no
    // import library.
    HMODULE library = LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    auto create = library ? reinterpret_cast<CreateReader>(
                                reinterpret_cast<void*>(GetProcAddress(library, "CreateXmlReader")))
                          : nullptr;
    Released<IXmlReader> reader;
    if (!create ||
        FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader.pointer), nullptr)))
        return error("cannot start the XML parser (xmllite.dll)");
    Released<IStream> stream{
        SHCreateMemStream(document.data(), static_cast<UINT>(document.size()))};
    if (!stream.pointer) return error("cannot read the document");
    reader.pointer->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    if (FAILED(reader.pointer->SetInput(stream.pointer))) return error("cannot read the document");
    XmlNodeType type;
    HRESULT result;
    while ((result = reader.pointer->Read(&type)) == S_OK) {
        if (type == XmlNodeType_Element) {
            const XmlName element = name_of(reader.pointer);
            const bool empty = reader.pointer->IsEmptyElement();
            std::vector<std::pair<std::string, std::string>> attributes;
            for (HRESULT at = reader.pointer->MoveToFirstAttribute(); at == S_OK;
                 at = reader.pointer->MoveToNextAttribute()) {
                const XmlName attribute = name_of(reader.pointer);
                if (attribute.space == "http://www.w3.org/2000/xmlns/") continue;
                const wchar_t* value = nullptr;
                UINT length = 0;
                reader.pointer->GetValue(&value, &length);
                attributes.emplace_back(attribute.local, utf8_of(value, length));
            }
            reader.pointer->MoveToElement();
            events.start(element, attributes);
            if (empty) events.end(element);
        } else if (type == XmlNodeType_EndElement) {
            events.end(name_of(reader.pointer));
        } else if (type == XmlNodeType_Text || type == XmlNodeType_CDATA ||
                   type == XmlNodeType_Whitespace) {
            const wchar_t* value = nullptr;
            UINT length = 0;
            reader.pointer->GetValue(&value, &length);
            events.text(utf8_of(value, length));
        }
    }
    if (result != S_FALSE) {
        UINT line = 0;
        reader.pointer->GetLineNumber(&line);
        return error("line " + std::to_string(line) + ": XmlLite error " + hresult(result));
    }
    return {};
}

}  // namespace packer
