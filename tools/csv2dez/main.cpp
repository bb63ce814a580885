// csv2dez: converts CSV files into one dez XML document, one table per file.
#include "csv2dez.h"

int main(int argc, char** argv)
{
    return csv2dezMainOnce(argc, argv, "csv2dez");
}
