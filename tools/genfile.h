// File output of the data generator: every module hands its bytes to these.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Creates the folder and its parents; true when it exists afterwards.
bool GenMakeDir(const std::string& path);
// Writes the whole file; logs "ERR Cannot write '%s'" and gives false on failure.
bool GenWriteFile(const std::string& path, const void* data, size_t size);
bool GenWriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Little-endian appenders for building file images.
void GenPutU16(std::vector<uint8_t>* out, uint16_t v);
void GenPutU32(std::vector<uint8_t>* out, uint32_t v);
void GenPutF32(std::vector<uint8_t>* out, float v);
void GenPutBytes(std::vector<uint8_t>* out, const void* data, size_t n);
