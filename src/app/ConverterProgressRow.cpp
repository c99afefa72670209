#include "app/ConverterProgressRow.h"
