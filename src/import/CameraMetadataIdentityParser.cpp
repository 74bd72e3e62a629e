/*
 * Reads an XML document once, front to back, and gathers the strings that may name a clip. A stack
 * of open element names tells which element encloses the one being closed, and one text buffer
 * holds the characters seen since the last tag. Attribute values are taken as an element opens,
 * element text as it closes, so the result follows document order and may hold duplicates.
 */
#include "import/CameraMetadataIdentityParser.h"

#include "import/ImportScanner.h"
#include "platform/base/Text.h"

#include <QByteArray>
#include <QXmlStreamReader>

namespace dorvik {
namespace {

bool named(QStringView name, QLatin1String expected) { return name.compare(expected, Qt::CaseInsensitive) == 0; }

// Elements whose own text names the clip: the identity keys of JSON sidecars.
bool isIdentityElement(QStringView name) {
    for (std::string_view key : ImportScanner::identityKeys)
        if (named(name, QLatin1String(key.data(), qsizetype(key.size())))) return true;
    return false;
}

}  // namespace

std::optional<std::vector<std::string>> CameraMetadataIdentityParser::identityValues(std::string_view document) {
    QXmlStreamReader reader(QByteArray::fromRawData(document.data(), qsizetype(document.size())));
    // Names are taken as written, prefix included.
    reader.setNamespaceProcessing(false);
    std::vector<std::string> values;
    std::vector<QString> elementStack;
    QString currentText;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = reader.qualifiedName();
            if (named(name, QLatin1String("Clip"))) {
                for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                    if (named(attribute.qualifiedName(), QLatin1String("name"))) {
                        // Not trimmed or checked for emptiness, unlike element text below.
                        values.push_back(attribute.value().toString().toStdString());
                        // Attribute names are matched without case, so "name" and "Name" can both
                        // be present; the first one counts.
                        break;
                    }
                }
            }
            elementStack.push_back(name.toString());
            currentText.clear();
            break;
        }
        case QXmlStreamReader::Characters:
            // CDATA sections do not count as the element's text.
            if (!reader.isCDATA()) currentText += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            // The closing element is still on top of the stack, so its parent is the entry below.
            // A root element has none and cannot count as inside a Clip.
            const bool insideClip = elementStack.size() >= 2 && named(elementStack[elementStack.size() - 2],
                                                                      QLatin1String("Clip"));
            const QStringView name = reader.qualifiedName();
            if ((insideClip && named(name, QLatin1String("Name"))) || isIdentityElement(name)) {
                std::string value = text::trimmed(currentText.toStdString());
                if (!value.empty()) values.push_back(std::move(value));
            }
            if (!elementStack.empty()) elementStack.pop_back();
            // Text before a child is dropped here too: <Reel>A<x/>B</Reel> gives "B".
            currentText.clear();
            break;
        }
        default:
            break;
        }
    }
    // A parse error also ends the loop, so names collected before it are discarded rather than
    // returned as a partial list.
    if (reader.hasError()) return std::nullopt;
    return values;
}

}  // namespace dorvik
