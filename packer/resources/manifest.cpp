#include "packer/resources/manifest.h"

#include <algorithm>
#include <cctype>

#include "packer/base/windows1252.h"
#include "packer/resources/xml_reader.h"

namespace packer {
namespace {

constexpr char kAssemblyNamespace[] = "urn:schemas-microsoft-com:asm.v1";

struct KnownSystem {
    const char* id;
    const char* name;
};
constexpr KnownSystem kSystems[] = {
    {"{e2011457-1546-43c5-a5fe-008deee3d3f0}", "Windows Vista"},
    {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "Windows 7"},
    {"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "Windows 8"},
    {"{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "Windows 8.1"},
    {"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "Windows 10 and 11"},
};

std::string trimmed(const std::string& text) {
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), space);
    auto end = std::find_if_not(text.rbegin(), text.rend(), space).base();
    return begin < end ? std::string(begin, end) : std::string();
}

// Gathers the settings by the elements' local names.
class Reader : public XmlEvents {
   public:
    ManifestSettings settings;
    bool root_is_assembly = false;

    void start(const XmlName& element,
               const std::vector<std::pair<std::string, std::string>>& attributes) override {
        if (depth_++ == 0)
            root_is_assembly = element.space == kAssemblyNamespace && element.local == "assembly";
        text_.clear();
        for (const auto& [name, value] : attributes) {
            if (element.local == "requestedExecutionLevel" && name == "level")
                settings.execution_level = value;
            if (element.local == "requestedExecutionLevel" && name == "uiAccess")
                settings.ui_access = value;
            if (element.local == "supportedOS" && name == "Id")
                settings.supported_os.push_back(value);
        }
    }
    void end(const XmlName& element) override {
        --depth_;
        if (element.local == "activeCodePage") settings.active_code_page = trimmed(text_);
        if (element.local == "dpiAware") settings.dpi_aware = trimmed(text_);
        if (element.local == "dpiAwareness") settings.dpi_awareness = trimmed(text_);
        text_.clear();
    }
    void text(const std::string& utf8) override { text_ += utf8; }

   private:
    int depth_ = 0;
    std::string text_;  // of the element being read
};

}  // namespace

std::string builtin_manifest(bool dpi_aware) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
        "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n"
        "    <security>\r\n"
        "      <requestedPrivileges>\r\n"
        "        <requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>\r\n"
        "      </requestedPrivileges>\r\n"
        "    </security>\r\n"
        "  </trustInfo>\r\n"
        "  <compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">\r\n"
        "    <application>\r\n";
    for (const KnownSystem& system : kSystems)
        xml += "      <supportedOS Id=\"" + std::string(system.id) + "\"/>\r\n";
    xml +=
        "    </application>\r\n"
        "  </compatibility>\r\n"
        "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n"
        "    <windowsSettings>\r\n"
        "      <activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">"
        "UTF-8</activeCodePage>\r\n";
    // Systems before Windows 10 1607 read dpiAware: "true" is system
    // awareness, "/pm" per-monitor from Windows 8.1 on; later ones read
    // dpiAwareness and take the first value they know.
    if (dpi_aware)
        xml +=
            "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">"
            "true/pm</dpiAware>\r\n"
            "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
            "PerMonitorV2, PerMonitor</dpiAwareness>\r\n";
    xml +=
        "    </windowsSettings>\r\n"
        "  </application>\r\n"
        "</assembly>\r\n";
    return xml;
}

Result<ManifestSettings> read_manifest(ByteView xml, const std::string& name) {
    Reader reader;
    if (Status read = read_xml(xml, reader); !read)
        return error(name + ": is not well-formed XML: " + read.message());
    if (!reader.root_is_assembly)
        return error(name + ": is not a manifest: its root must be <assembly xmlns=\"" +
                     kAssemblyNamespace + "\">");
    return reader.settings;
}

std::uint32_t ansi_code_page(const ManifestSettings& settings) {
    std::string value = settings.active_code_page;
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return value == "utf-8" ? kCodePageUtf8 : kCodePageWindows1252;
}

std::uint32_t text_code_page(const ResourceTree& tree) {
    const Bytes* manifest = tree.find(rt::kManifest, kManifestId);
    if (!manifest) return kCodePageWindows1252;
    Result<ManifestSettings> settings = read_manifest(*manifest, "the manifest");
    return settings ? ansi_code_page(*settings) : kCodePageWindows1252;
}

std::string supported_os_name(const std::string& id) {
    std::string lower = id;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const KnownSystem& system : kSystems)
        if (lower == system.id) return system.name;
    return id;
}

}  // namespace packer
