// CZVF_StyleAttributes: a set of cell formatting attributes shared by identity.
#ifndef DEZ_STYLE_H
#define DEZ_STYLE_H

#include <dez/cstring.h>
#include <dez/export.h>

#include <cstdint>

class CM_FileBuffer;

namespace dez::detail {
class StyleRegistry;
}

// Placeholder: the attribute storage, hash and writer come with the style set.
class DEZ_API CZVF_StyleAttributes {
public:
    CZVF_StyleAttributes();
    virtual ~CZVF_StyleAttributes();
    CZVF_StyleAttributes(const CZVF_StyleAttributes&) = delete;
    CZVF_StyleAttributes& operator=(const CZVF_StyleAttributes&) = delete;

    std::int64_t get_hashCode();
    void save(CM_FileBuffer* out);

private:
    friend class CZVF;
    friend class CZVTable;
    friend class dez::detail::StyleRegistry;

    // True when both sets hold the same attributes with values that write alike.
    bool sameAttributes(const CZVF_StyleAttributes& other) const;

    CString m_strStyleID;
};

#endif
