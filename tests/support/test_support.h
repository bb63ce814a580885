// Helpers shared by the tests.
#ifndef DEZ_TEST_SUPPORT_H
#define DEZ_TEST_SUPPORT_H

#include <dez/dez.h>

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

namespace dez::test {

// A fresh directory under the system's temporary directory, removed with all
// its content when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    // Names of the entries in the directory, sorted.
    std::vector<std::string> entries() const;

private:
    std::string m_path;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// Saves `document` into a temporary file and returns the bytes; fails the
// test when the save reports failure.
std::string saveToString(CZVF& document);

// A new style set holding only a font size.
CZVF_StyleAttributes* fontSize(int size);

// Replaces the text of c:LastModified by "*", the one part that changes.
std::string maskLastModified(std::string xml);

// Compares `actual` with tests/expected/<name> after masking; on a mismatch
// reports the first differing line of both.
void expectMatchesFile(const std::string& actual, const std::string& name);

// Owns a parsed document.
struct XmlDocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocDeleter>;

// Parses `bytes` strictly (no recovery, no network); null when ill-formed.
XmlDoc parseXml(const std::string& bytes);

// Text content of every element named `localName` in namespace `ns`, in document order.
std::vector<std::string> elementTexts(xmlDoc* doc, const char* ns, const char* localName);

// Value of attribute `name` (in namespace `ns`, or none when null) of every
// element named `localName` in namespace `elementNs`, in document order;
// an element without the attribute gives an empty string.
std::vector<std::string> attributeValues(xmlDoc* doc, const char* elementNs, const char* localName, const char* ns,
                                         const char* name);

extern const char* const kCommonNs;
extern const char* const kTableNs;

}  // namespace dez::test

#endif
