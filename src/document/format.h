// Fixed texts of the file frame.
#ifndef DEZ_DOCUMENT_FORMAT_H
#define DEZ_DOCUMENT_FORMAT_H

#include "format/vocabulary.h"

namespace dez::format {

// The namespace URIs are kCommonNamespace, kFormNamespace and kTableNamespace
// of the vocabulary; the frame spells them out to be one constant.
#define DEZ_NAMESPACE_BASE "http://dez.invalid"

inline constexpr char kDeclaration[] = "<?xml version=\"1.0\"?>";
inline constexpr char kDocRootStart[] =
    "<DocRoot xmlns:c=\"" DEZ_NAMESPACE_BASE "/Common\" xmlns:f=\"" DEZ_NAMESPACE_BASE
    "/Form\" xmlns:t=\"" DEZ_NAMESPACE_BASE
    "/Table\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"  version=\"\">";  // two spaces, as files have always had
#undef DEZ_NAMESPACE_BASE

}  // namespace dez::format

#endif
