/*
 * Returns default-constructed facts for any list, without reading its extensions.
 */
#include "inputs/extensions.h"

Result<ExtensionFacts> decodeExtensions(std::span<const Extension>) { return ExtensionFacts{}; }
