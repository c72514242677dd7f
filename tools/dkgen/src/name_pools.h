// The word pools of the synthetic data, written in UTF-8 and handed out in Windows-1251.
#pragma once

#include <string>
#include <vector>

namespace dkgen {

struct FatherName {
    std::string name;        // the man's first name
    std::string maleForm;    // his son's patronymic
    std::string femaleForm;  // his daughter's patronymic
};

struct NamePools {
    std::vector<std::string> surnames;  // male forms
    std::vector<std::string> femaleNames;
    std::vector<FatherName> maleNames;  // first names of men, with the patronymics they give
    std::vector<std::string> districts;
    std::vector<std::string> cities;
    std::vector<std::string> settlements;
    std::vector<std::string> streets;
};

// Built once, Windows-1251.
const NamePools& Pools();

// The female form of a surname given in its male form (Windows-1251): -ов/-ев/-ёв/-ин/-ын take
// -а, -ский/-цкий/-ой become -ая; other surnames stay as they are.
std::string FemaleSurname(const std::string& male);

}  // namespace dkgen
