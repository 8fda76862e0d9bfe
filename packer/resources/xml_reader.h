// A well-formed XML document read as events, names split into namespace and
// local name. One implementation per packer: Expat on Linux, the system's
// XmlLite on Windows (xml_reader_expat.cpp, xml_reader_xmllite.cpp; each
// build takes its own). A document type declaration is refused: no manifest
// has one, and none may make the reader expand entities.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "packer/base/le_bytes.h"
#include "packer/base/result.h"

namespace packer {

struct XmlName {
    std::string space;  // the namespace URI, empty for none
    std::string local;
};

class XmlEvents {
   public:
    virtual ~XmlEvents() = default;
    // The attributes by local name, namespace declarations left out.
    virtual void start(const XmlName& element,
                       const std::vector<std::pair<std::string, std::string>>& attributes) = 0;
    virtual void end(const XmlName& element) = 0;
    virtual void text(const std::string& utf8) = 0;
};

// Fails with "line N: what is wrong" when the document is not well-formed.
Status read_xml(ByteView document, XmlEvents& events);

}  // namespace packer
