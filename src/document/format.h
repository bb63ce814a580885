// Fixed texts of the file frame.
#ifndef DEZ_DOCUMENT_FORMAT_H
#define DEZ_DOCUMENT_FORMAT_H

namespace dez::format {

// The format's own namespaces. The host is a reserved name that can never
// belong to anyone else; readers match the URIs, they never fetch them.
#define DEZ_NAMESPACE_BASE "http://dez.invalid"
inline constexpr char kCommonNamespace[] = DEZ_NAMESPACE_BASE "/Common";
inline constexpr char kTableNamespace[] = DEZ_NAMESPACE_BASE "/Table";

inline constexpr char kDeclaration[] = "<?xml version=\"1.0\"?>";
inline constexpr char kDocRootStart[] =
    "<DocRoot xmlns:c=\"" DEZ_NAMESPACE_BASE "/Common\" xmlns:f=\"" DEZ_NAMESPACE_BASE
    "/Form\" xmlns:t=\"" DEZ_NAMESPACE_BASE
    "/Table\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"  version=\"\">";  // two spaces, as files have always had
#undef DEZ_NAMESPACE_BASE

}  // namespace dez::format

#endif
