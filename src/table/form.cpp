/*
 * Copying or assigning a form copies only its data string; destruction is the default.
 */
#include <dez/form.h>

CZVForm::CZVForm(const CZVForm& other) : m_strData(other.m_strData) {}

CZVForm& CZVForm::operator=(const CZVForm& other)
{
    m_strData = other.m_strData;
    return *this;
}

CZVForm::~CZVForm() = default;

void CZVForm::save(CM_FileBuffer*) {}
