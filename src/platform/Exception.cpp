#include "platform/Exception.h"
// Header-only today; the unit keeps a home for out-of-line additions.
