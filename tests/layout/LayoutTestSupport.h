// A controller's current layout for plan tests, written as a layout file:
// what the file says, with every drive of slots 1 to `slots` present and
// free unless the file gives it a use, and the numbers a controller would
// give its raid sets and volume sets.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "layout/LayoutFile.h"
#include "layout/LayoutModel.h"

inline CLayout CurrentOf(const std::string &text, int slots = 8, int enclosure = 0)
{
    CLayout current;
    std::string error;
    EXPECT_TRUE(LayoutParse(text, current, error)) << error;
    current.sas = enclosure > 0;
    current.raid6 = current.raid50 = true;
    for (int slot = 1; slot <= slots; ++slot) {
        current.disks.push_back({{enclosure, slot}, CLayoutDisk::Use::Free, -1});
    }
    auto use = [&](const CLayoutDrive &drive, CLayoutDisk::Use how, int raidSet) {
        for (CLayoutDisk &disk : current.disks) {
            if (disk.drive == drive) {
                disk.use = how;
                disk.raidSet = raidSet;
            }
        }
    };
    for (size_t i = 0; i < current.raidSets.size(); ++i) {
        current.raidSets[i].index = static_cast<int>(i);
        for (const CLayoutDrive &drive : current.raidSets[i].drives) {
            use(drive, CLayoutDisk::Use::RaidSet, static_cast<int>(i));
        }
    }
    if (!current.hotSpares) {
        current.hotSpares.emplace();
    }
    for (const CLayoutDrive &drive : *current.hotSpares) {
        use(drive, CLayoutDisk::Use::HotSpare, -1);
    }
    int next = 0;
    for (CLayoutVolume &volume : current.volumes) {
        volume.index = next++;
        volume.stripeKB = volume.stripeKB.value_or(64);
        volume.cache = volume.cache.value_or(true);
        volume.tag = volume.tag.value_or(true);
        volume.channel = volume.channel.value_or(0);
        volume.id = volume.id.value_or(0);
        volume.lun = volume.lun.value_or(volume.index);
        const CLayoutRaidSet *set = current.FindRaidSet(volume.raidSets[0]);
        volume.memberDisks = set != nullptr ? static_cast<int>(set->drives.size()) : 0;
    }
    for (CLayoutPassThrough &disk : current.passThrough) {
        disk.index = next++;
        disk.channel = disk.channel.value_or(0);
        disk.id = disk.id.value_or(1);
        disk.lun = disk.lun.value_or(0);
        disk.cache = disk.cache.value_or(true);
        disk.tag = disk.tag.value_or(true);
        use(disk.drive, CLayoutDisk::Use::PassThrough, 100 + disk.index);
    }
    return current;
}
