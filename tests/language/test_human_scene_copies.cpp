// The shipped human scene (support, behaviours, joint couples and a posture with behaviours of its
// own) taken through tarn from folder to folder: a copy of a copy is the copy, and each holds what
// the source held, the posture's own controls among them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/FreshTrips.h"

TEST(HumanSceneCopies, CopyOfACopyKeepsThePosturesControls)
{
    std::string source = FreshTrips::readFile(std::string(TARN_TEST_DATA) + "/tamsel/human.env");
    const std::string include = "\"../human/human.fig\"";
    const size_t at = source.find(include);
    ASSERT_NE(std::string::npos, at);
    source.replace(at, include.size(), "\"human.fig\"");
    FreshTrips trips({"human/human.fig", "human/part.pss", "human/part.pss>human/part.pss"});
    ASSERT_TRUE(trips.run(source)) << trips.messages.back();
    for (int i = 0; i < FreshTrips::TRIPS; ++i)
        EXPECT_EQ("", FreshTrips::complaints(trips.messages[static_cast<size_t>(i)])) << "trip " << i;
    EXPECT_EQ(trips.texts[1], trips.texts[2]) << "the copy of the copy differs from the copy";
    EXPECT_EQ(trips.texts[2], trips.texts[3]);
    // The human's and its postures' lines: its behaviour constraints keep stale goals while off,
    // which no text holds.
    std::vector<std::vector<std::string>> objects;
    for (int i = 0; i <= FreshTrips::TRIPS; ++i) {
        objects.emplace_back();
        for (const std::string& line : trips.digest(i))
            if (line.rfind("human ", 0) == 0 || line.rfind("posture ", 0) == 0)
                objects.back().push_back(line);
    }
    EXPECT_EQ("", FreshTrips::changed(objects[0], objects[1]))
        << "the objects read from the first copy (+) and from the source (-)";
    for (int i = 2; i <= FreshTrips::TRIPS; ++i)
        EXPECT_EQ("", FreshTrips::difference(objects[static_cast<size_t>(i - 1)], objects[static_cast<size_t>(i)]))
            << "the objects read from copy " << i << " (+) and copy " << i - 1 << " (-)";
}
