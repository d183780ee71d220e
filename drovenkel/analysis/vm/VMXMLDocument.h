#pragma once

#include <QByteArray>
#include <memory>
#include <pugixml.hpp>

namespace drovenkel {

// A configuration's XML: exactly one top-level element and no text beside it, else
// VMAdapterError::malformedConfiguration. No DTD entity is expanded. The document is walked
// with explicit stacks by its readers, so deep nesting costs no call stack.
std::unique_ptr<pugi::xml_document> parseConfigurationXML(const QByteArray& bytes);

} // namespace drovenkel
