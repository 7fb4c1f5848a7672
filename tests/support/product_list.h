// Test support: the product's distribution files, from the one list the
// remover, the install rules and the archives are made from.
#pragma once
#include <string>
#include <vector>

// Every product file, in the list's order.
std::vector<std::string> ProductFiles();
// The files the archives hold: every product file but the two archives.
std::vector<std::string> PackedFiles();
