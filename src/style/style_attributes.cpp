// Placeholder until the style attribute set lands.
#include <dez/style.h>

CZVF_StyleAttributes::CZVF_StyleAttributes() = default;
CZVF_StyleAttributes::~CZVF_StyleAttributes() = default;
std::int64_t CZVF_StyleAttributes::get_hashCode() { return 0; }
void CZVF_StyleAttributes::save(CM_FileBuffer*) {}
bool CZVF_StyleAttributes::sameAttributes(const CZVF_StyleAttributes&) const { return true; }
