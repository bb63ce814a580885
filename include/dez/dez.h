// dez: build spreadsheet-like documents in memory and save them as one UTF-8 XML file.
#ifndef DEZ_DEZ_H
#define DEZ_DEZ_H

#include <dez/version.h>
#include <dez/export.h>
#include <dez/cstring.h>
#include <dez/style.h>
#include <dez/table.h>
#include <dez/form.h>
#include <dez/document.h>

#endif
