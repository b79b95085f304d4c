/*
 * Wraps pugixml so that its types stay out of the callers' code: each node method rebuilds a pugi
 * handle from the stored pointer, and a null pointer gives an empty handle, so lookups can be
 * chained without a check at each step.
 */
#include "Olvane/FXml.h"

#include <pugixml.hpp>

namespace Olvane {

mox::String_T FXmlNode::GetName() const {
    return mox::String_T(pugi::xml_node(node_).name());
}

FXmlNode FXmlNode::FirstChild() const {
    // Text between the tags is a child node too and is passed over.
    for (pugi::xml_node child : pugi::xml_node(node_).children())
        if (child.type() == pugi::node_element)
            return FXmlNode(child.internal_object());
    return {};
}

FXmlNode FXmlNode::FindFirstChild(const char* name) const {
    return FXmlNode(pugi::xml_node(node_).child(name).internal_object());
}

bool FXmlNode::GetAttribute(const char* name, mox::String_T& value) const {
    pugi::xml_attribute attribute = pugi::xml_node(node_).attribute(name);
    if (!attribute)
        return false;
    value = attribute.value();
    return true;
}

FXmlFile::FXmlFile() : document_(std::make_unique<pugi::xml_document>()) {}

FXmlFile::~FXmlFile() = default;

bool FXmlFile::Load(const std::string& path) {
    pugi::xml_parse_result result = document_->load_file(path.c_str());
    // A file without any element was read all the same: its root is empty.
    if (!result && result.status != pugi::status_no_document_element) {
        // pugixml can keep what it parsed before the error; the reset makes GetRoot() return an
        // empty node.
        document_->reset();
        return false;
    }
    return true;
}

FXmlNode FXmlFile::GetRoot() const {
    return FXmlNode(document_->document_element().internal_object());
}

void FXmlFile::Close() {
    document_->reset();
}

}  // namespace Olvane
