#include "component/LZRW1.h"
