#pragma once
// A heap copy of count elements of size bytes; the caller frees it with free().
void* duparray(const void* src, int count, int size);
