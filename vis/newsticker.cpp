#include "vis/newsticker.h"

void NewsTicker::Add(const char*, int32_t, float, bool) {}

void NewsTicker::Clear() {}

void NewsTicker::Update(float) {}
