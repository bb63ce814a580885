// CZVF: the document that owns tables and shared styles and saves them as one XML file.
#ifndef DEZ_DOCUMENT_H
#define DEZ_DOCUMENT_H

#include <dez/cstring.h>
#include <dez/export.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CM_FileBuffer;
class CZVTable;
class CZVF_StyleAttributes;

namespace dez::detail {
class DocumentAccess;
class StyleRegistry;
}  // namespace dez::detail
namespace dez::platform {
class OutputFile;
}

class DEZ_API CZVF {
public:
    CZVF();
    virtual ~CZVF();
    CZVF(const CZVF&) = delete;
    CZVF& operator=(const CZVF&) = delete;

    // Writes the document to `path` as UTF-8 XML. The file is replaced only
    // when every byte was written, and keeps its owner (where permitted),
    // mode, access control list and user attributes; on failure an existing
    // file stays as it was, no temporary file remains, and getLastError()
    // says why.
    bool SaveAsDEZ(const char* path);

    // Writes the same bytes as SaveAsDEZ into `out`, which holds the whole
    // file on success and is left as it was on failure.
    bool saveToString(std::string& out);

    // Hands the same bytes as SaveAsDEZ to `sink`, in order, in pieces of at
    // most 1 MiB, so memory stays bounded whatever the document's size. A sink
    // that returns false or throws ends the save: the result is false and
    // getLastError() says the sink refused the data. What the sink took
    // before then is not taken back.
    bool saveTo(const std::function<bool(const char* data, std::size_t size)>& sink);

    // Takes ownership of `table`. A null table, or one that already belongs to
    // a document, is ignored.
    void addTable(CZVTable* table);

    // Shows or hides the grid lines of every table at the next save.
    void setZVTShowGrid(bool show);

    // Writes the Styles section. Public only for the old API: hosts cannot
    // make the CM_FileBuffer it takes.
    void save_Styles(CM_FileBuffer* out);

    // Code page of every text the host hands in (an iconv name such as
    // "CP1252" or "SHIFT_JIS"). Returns false and keeps the previous setting
    // for a name this system cannot convert or in which a text would hold NUL
    // bytes (UTF-16, UTF-32); "" or nullptr restores the default, the codeset of the
    // current LC_CTYPE locale at save time (the C locale counts as UTF-8).
    bool setCodePage(const char* name);

    // Off (the default): a well-formed reference in a host text ("&amp;",
    // "&#65;") is written as given and reads back as the character it names,
    // for hosts that escape their texts themselves. On: every "&" of every
    // host text is written as "&amp;", so each text reads back as passed.
    void setLiteralText(bool on);

    // One line naming what the last save failed at; empty after a success.
    // Valid until the next SaveAsDEZ on this document or its destruction.
    const char* getLastError() const;

private:
    friend class dez::detail::DocumentAccess;

    // Streams the whole file into `file`. The first failure throws and ends the save.
    void saveInto(dez::platform::OutputFile& file);
    void saveDocument(CM_FileBuffer* out);
    // Writes the DocInfo element.
    void save_Head(CM_FileBuffer* out);
    void save_Content(CM_FileBuffer* out);
    void CreateStyleID();

    std::vector<CZVTable*> m_tables;
    CString m_strCreated;
    CString m_strLastModified;
    CString m_strCompany;
    std::unique_ptr<dez::detail::StyleRegistry> m_styleMap;
    bool m_bShowGrid;
    bool m_bLiteralText = false;
    CString m_strCodePage;
    CString m_strLastError;
};

#endif
