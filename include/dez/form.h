// CZVForm: a form placeholder kept for API compatibility; it writes nothing.
#ifndef DEZ_FORM_H
#define DEZ_FORM_H

#include <dez/cstring.h>
#include <dez/export.h>

class CM_FileBuffer;

class DEZ_API CZVForm {
public:
    CZVForm() = default;
    CZVForm(const CZVForm& other);
    CZVForm& operator=(const CZVForm& other);
    virtual ~CZVForm();

protected:
    // Writes nothing: forms have no representation in the file.
    void save(CM_FileBuffer* out);

    CString m_strData;
};

#endif
