#include "background_work.h"

const char *WorkCancelled::what() const noexcept { return "计算已取消"; }
