/*
 * Numbers loads upward from 1, so only the latest number matches.
 */
#include "utils/load_generation.h"

quint64 LoadGeneration::start() { return ++_current; }

bool LoadGeneration::isCurrent(quint64 generation) const { return generation == _current; }
