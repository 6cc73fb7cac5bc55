#include "editors/access_log_view.h"
