// Sharing styles: equal style sets, even on different tables, are written once
// and cited by one identifier.
#include <dez/dez.h>

#include <cstdio>

namespace {

CZVF_StyleAttributes* highlight()
{
    auto* style = new CZVF_StyleAttributes;
    style->SetFont_Bold(true);
    style->SetInterior_BackColor(0x99FFFF);  // light yellow
    return style;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "shared_styles.xml";

    CZVF document;
    auto* january = new CZVTable(2, 2);
    january->setName("January");
    january->setCellText(1, 1, "over budget");
    auto* february = new CZVTable(2, 2);
    february->setName("February");
    february->setCellText(0, 0, "over budget");
    document.addTable(january);
    document.addTable(february);

    // The first set is registered and belongs to the document from now on.
    // Attaching it again, here to a second cell, returns true as well: the
    // document holds it, so it is never ours to delete again.
    CZVF_StyleAttributes* first = highlight();
    january->SetCellSa(1, 1, first);  // true: nothing equal is registered yet
    january->SetCellSa(1, 0, first);  // true: the document holds this very set

    // An equal set is refused: the cell cites the registered one and the
    // refused set stays ours.
    CZVF_StyleAttributes* second = highlight();
    const bool taken = february->SetCellSa(0, 0, second);
    if (!taken) delete second;
    std::printf("second set %s\n", taken ? "registered" : "shared with the first");

    if (!document.SaveAsDEZ(path)) {
        std::fprintf(stderr, "shared_styles: %s\n", document.getLastError());
        return 1;
    }
    std::printf("saved %s\n", path);
    return 0;
}
