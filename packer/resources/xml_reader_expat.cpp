#include <expat.h>

#include <cstring>
#include <memory>

#include "packer/resources/xml_reader.h"

namespace packer {
namespace {

// Expat gives a namespaced name as "URI local": the separator is a blank,
// which no URI or name holds.
XmlName split(const char* name) {
    const char* blank = std::strrchr(name, ' ');
    if (!blank) return {"", name};
    return {std::string(name, blank), blank + 1};
}

struct Context {
    XML_Parser parser;
    XmlEvents* events;
};

void on_start(void* data, const char* name, const char** attributes) {
    auto& context = *static_cast<Context*>(data);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char** attribute = attributes; *attribute; attribute += 2)
        pairs.emplace_back(split(attribute[0]).local, attribute[1]);
    context.events->start(split(name), pairs);
}

void on_end(void* data, const char* name) { static_cast<Context*>(data)->events->end(split(name)); }

void on_text(void* data, const char* text, int length) {
    static_cast<Context*>(data)->events->text(std::string(text, static_cast<std::size_t>(length)));
}

void on_doctype(void* data, const char*, const char*, const char*, int) {
    XML_StopParser(static_cast<Context*>(data)->parser, XML_FALSE);
}

}  // namespace

Status read_xml(ByteView document, XmlEvents& events) {
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
        XML_ParserCreateNS(nullptr, ' '), XML_ParserFree);
    if (!parser) return error("cannot start the XML parser");
    Context context{parser.get(), &events};
    XML_SetUserData(parser.get(), &context);
    XML_SetElementHandler(parser.get(), on_start, on_end);
    XML_SetCharacterDataHandler(parser.get(), on_text);
    XML_SetStartDoctypeDeclHandler(parser.get(), on_doctype);
    const XML_Status status =
        XML_Parse(parser.get(), reinterpret_cast<const char*>(document.data()),
                  static_cast<int>(document.size()), XML_TRUE);
    const std::string line = "line " + std::to_string(XML_GetCurrentLineNumber(parser.get()));
    if (XML_GetErrorCode(parser.get()) == XML_ERROR_ABORTED)
        return error(line + ": a document type declaration is not allowed");
    if (status != XML_STATUS_OK)
        return error(line + ": " + XML_ErrorString(XML_GetErrorCode(parser.get())));
    return {};
}

}  // namespace packer
