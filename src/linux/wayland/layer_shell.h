#pragma once
// The layer shell's generated header names an argument `namespace`, which C++
// cannot take: it is read here under another name.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
