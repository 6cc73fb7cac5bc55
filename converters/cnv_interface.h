/*
 * The converter library interface lives in formats/cnv_interface.h, where
 * the program's binding may include it as well as the libraries. The
 * converter sources keep including it by this name.
 */
#ifndef SONQUILL_CONVERTERS_CNV_INTERFACE_H
#define SONQUILL_CONVERTERS_CNV_INTERFACE_H

#include "formats/cnv_interface.h"

#endif
