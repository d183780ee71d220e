/*
 * Parses configuration bytes into a pugixml tree, checks its top level and hands ownership to the
 * caller. Nodes are only handles into the tree, so the document must be kept alive while they are
 * used.
 */
#include "analysis/vm/VMXMLDocument.h"

#include "analysis/vm/VMProviderAdapter.h"

namespace drovenkel {

std::unique_ptr<pugi::xml_document> parseConfigurationXML(const QByteArray& bytes)
{
    auto doc = std::make_unique<pugi::xml_document>();
    // As a fragment, so that text outside the root element stays visible and can be refused.
    const auto result = doc->load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()),
                                         pugi::parse_default | pugi::parse_fragment);
    if (result.status != pugi::status_ok)
        throw VMAdapterError::malformedConfiguration;
    // Fragment mode also accepts empty input and several roots, so the count has to be checked
    // here. Whitespace between top-level nodes is dropped by the parser and does not count as
    // text.
    int elements = 0;
    for (const pugi::xml_node child : doc->children()) {
        if (child.type() == pugi::node_element)
            ++elements;
        else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            throw VMAdapterError::malformedConfiguration;
    }
    if (elements != 1)
        throw VMAdapterError::malformedConfiguration;
    return doc;
}

} // namespace drovenkel
