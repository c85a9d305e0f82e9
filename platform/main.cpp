// Placeholder until the host options land.
#include "core/entry.h"
int main() { intro::run_intro(); }
