# -*- coding: utf-8 -*-
# Copyright: 2026 The orvcli authors
# GNU General Public License v2.0 or later (see LICENSE or https://www.gnu.org/licenses/gpl-2.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: orv_facts
short_description: Health and layout of the host's Orvan RAID controllers as facts
description:
  - Runs C(orvstat json) on the managed host and returns its document as the fact
    C(orvan_raid), with every controller with its identity, raid sets, volume sets, drives, sensors
    and newest events, as described by the JSON Schema /usr/share/orvcli/orvstat.schema.json.
  - orvstat only reads; the module changes nothing and runs the same in check mode.
  - A controller that cannot be read is in the facts with C(up) false and its C(error); the
    module fails only when orvstat cannot run or gives no document.
version_added: 0.9.0
author:
  - orvcli maintainers (@orvan)
options:
  ctrl:
    description:
      - The controllers to read, each a number of orvcli's controller list or C(ADDR[:PORT]) of a
        controller reached over the network. Without it, every controller of the host.
    type: list
    elements: str
    default: []
  orvstat:
    description:
      - The orvstat program, by name on the C(PATH) or by path; C(orvstat-demo) reads the
        simulated controllers of orvcli-demo.
    type: str
    default: orvstat
notes:
  - Needs the orvcli package on the managed host.
attributes:
  check_mode:
    support: full
  diff_mode:
    support: none
  facts:
    support: full
seealso:
  - module: orvan.raid.orv_layout
'''

EXAMPLES = r'''
- name: Read the RAID controllers
  orvan.raid.orv_facts:

- name: Fail when a volume set is not normal
  ansible.builtin.assert:
    that: >-
      ansible_facts.orvan_raid.controllers | map(attribute='volume_sets') | flatten
      | rejectattr('state', 'equalto', 'normal') | list | length == 0

- name: Read one controller on the network
  orvan.raid.orv_facts:
    ctrl: [192.0.2.10:7890]
'''

RETURN = r'''
ansible_facts:
  description: The facts gathered.
  returned: success
  type: complex
  contains:
    orvan_raid:
      description:
        - orvstat's JSON document; its fields are those of /usr/share/orvcli/orvstat.schema.json.
      returned: success
      type: dict
      sample:
        schema_version: 1
        generated: "2026-12-13T12:00:00Z"
        controllers:
          - number: 1
            up: true
            model: ORV-9001
'''

import json

from ansible.module_utils.basic import AnsibleModule


def main():
    module = AnsibleModule(
        argument_spec=dict(
            ctrl=dict(type='list', elements='str', default=[]),
            orvstat=dict(type='str', default='orvstat'),
        ),
        supports_check_mode=True,
    )
    program = module.get_bin_path(module.params['orvstat'], required=True)
    command = [program]
    for ctrl in module.params['ctrl']:
        command += ['--ctrl', ctrl]
    command.append('json')
    # orvstat's exit status says whether every controller could be read; the document holds
    # each controller's own state either way.
    rc, out, err = module.run_command(command)
    try:
        document = json.loads(out)
    except ValueError:
        module.fail_json(msg='orvstat gave no JSON document: %s' % (err.strip() or out.strip()), rc=rc,
                         stdout=out, stderr=err)
    module.exit_json(changed=False, ansible_facts=dict(orvan_raid=document))


if __name__ == '__main__':
    main()
