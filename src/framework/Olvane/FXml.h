#pragma once
// Read-only XML documents (the version file). A node is a light handle into
// its file and is valid only while that file is loaded. Not thread-safe: one
// file and its nodes belong to one thread.

#include <memory>
#include <string>

#include "mox/String.h"

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace Olvane {

class FXmlNode {
public:
    FXmlNode() = default;
    explicit FXmlNode(pugi::xml_node_struct* node) : node_(node) {}

    // False for the empty node that a failed lookup returns.
    bool IsValid() const { return node_ != nullptr; }
    explicit operator bool() const { return IsValid(); }
    mox::String_T GetName() const;
    // The first child element, or the first one with that name; an empty node
    // when there is none.
    FXmlNode FirstChild() const;
    FXmlNode FindFirstChild(const char* name) const;
    // True and value set when the attribute is present; value untouched else.
    bool GetAttribute(const char* name, mox::String_T& value) const;

private:
    pugi::xml_node_struct* node_ = nullptr;
};

class FXmlFile {
public:
    FXmlFile();
    ~FXmlFile();
    FXmlFile(const FXmlFile&) = delete;
    FXmlFile& operator=(const FXmlFile&) = delete;

    // True when the file was read and parsed; a file that cannot be read or
    // is not well-formed XML gives false and an empty document. A file that
    // holds no element at all (empty, or only a declaration) gives true and
    // an empty root.
    bool Load(const std::string& path);
    // The document element; an empty node when nothing is loaded.
    FXmlNode GetRoot() const;
    void Close();

private:
    std::unique_ptr<pugi::xml_document> document_;
};

}  // namespace Olvane
