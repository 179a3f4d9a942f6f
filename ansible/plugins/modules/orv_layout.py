# -*- coding: utf-8 -*-
# Copyright: 2026 The orvcli authors
# GNU General Public License v2.0 or later (see LICENSE or https://www.gnu.org/licenses/gpl-2.0.txt)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: orv_layout
short_description: Bring an Orvan RAID controller to a wanted layout, idempotently
description:
  - Brings one RAID controller of the managed host to the layout it is given (raid sets, hot
    spares, volume sets, pass-through disks, system, network, mail and SNMP settings) with
    orvlayout. The layout is an orvlayout file on the managed host (C(src)) or the same data
    inline (C(layout)).
  - >-
    The module first runs C(orvlayout plan --json). Nothing to do reports C(changed) false and
    touches nothing. In check mode it stops there and reports C(changed) true when the plan has
    steps. Otherwise it runs C(orvlayout apply --json) and reports C(changed) true; a step the
    controller refuses fails the task with the controller's status line
    (such as C(GuiErrMsg<0x08>: Password Required.)), naming what was done and what not.
  - In diff mode the plan's lines are shown, one per change, as orvlayout prints them
    (C(+) create, C(-) delete, C(~) change).
  - A plan with a change that needs C(allow_destroy) or C(exclusive) fails the task before
    anything is sent, in check mode too.
version_added: 0.9.0
author:
  - orvcli maintainers (@orvan)
options:
  layout:
    description:
      - The wanted layout as data. Keys C(raidset) and C(volume) map names to their settings,
        C(passthrough) maps drives to theirs, and every other key (C(controller), C(hotspares),
        C(system), C(network), C(mail), C(snmp)) is one section of settings. Keys and values are
        those of the orvlayout file described in orvlayout(1); true and false become C(Y) and C(N).
      - Exactly one of C(layout) and C(src) is given.
    type: dict
  src:
    description:
      - An orvlayout file on the managed host, as C(orvlayout export) writes it.
    type: path
  ctrl:
    description:
      - The controller, a number of orvcli's controller list or C(ADDR[:PORT]). Without it, the
        only controller of the host.
    type: str
  password:
    description:
      - The controller's password, when one is set. It goes to orvlayout in a file only the
        running user can read (C(--password-file)), never on a command line, and is not logged.
    type: str
  exclusive:
    description:
      - Also delete the raid sets, volume sets, hot spares and pass-through disks the layout does
        not name.
    type: bool
    default: false
  allow_destroy:
    description:
      - Allow changes that lose data (deleting a volume set, making one again).
    type: bool
    default: false
  any_model:
    description:
      - Use a layout whose C(controller) section names another model.
    type: bool
    default: false
  orvlayout:
    description:
      - The orvlayout program, by name on the C(PATH) or by path; C(orvlayout-demo) works on the
        simulated controllers of orvcli-demo.
    type: str
    default: orvlayout
notes:
  - Needs the orvcli package on the managed host.
  - Long-running work that a step starts (initialization, migration, expansion) goes on in the
    controller after the task; the next change of that volume set waits for it.
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
seealso:
  - module: orvan.raid.orv_facts
'''

EXAMPLES = r'''
- name: A Raid5 volume set on drives 6 to 8, with drive 5 as hot spare
  orvan.raid.orv_layout:
    layout:
      raidset:
        Fast:
          drv: 6~8
      hotspares:
        drv: 5
      volume:
        Data:
          raid: Fast
          level: 5
          capacity: 300
          cache: true
      system:
        beeper: 1
    password: "{{ raid_password }}"

- name: The layout exported from a reference host
  orvan.raid.orv_layout:
    src: /etc/orvcli/layout.ini
    ctrl: "1"
'''

RETURN = r'''
plan:
  description: The plan's lines, in the order apply carries them out.
  returned: always
  type: list
  elements: str
  sample: ['+ create raid set "Fast": drives 6,7,8']
done:
  description: The lines carried out (not in check mode).
  returned: when applied
  type: list
  elements: str
not_done:
  description: The lines left undone after a refusal.
  returned: when a step was refused
  type: list
  elements: str
status_line:
  description: The controller's status line of a refused step.
  returned: when a step was refused
  type: str
  sample: 'GuiErrMsg<0x08>: Password Required.'
controller:
  description: Model and firmware of the controller.
  returned: when orvlayout could read it
  type: dict
'''

import json
import os
import shutil
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.six import string_types

# Sections that hold several objects, keyed by name (or drive).
NAMED_SECTIONS = ('raidset', 'volume', 'passthrough')


def ini_value(value):
    if isinstance(value, bool):
        return 'Y' if value else 'N'
    if isinstance(value, (list, tuple)):
        return ','.join(str(item) for item in value)
    return str(value)


def ini_section(lines, title, keys, fail):
    if not isinstance(keys, dict):
        fail('layout: the section %s is not a mapping of keys' % title)
    lines.append('[%s]' % title)
    for key, value in keys.items():
        text = ini_value(value)
        if '\n' in text or '\r' in text:
            fail('layout: %s in [%s] holds a line break' % (key, title))
        lines.append('%s=%s' % (key, text))
    lines.append('')


def layout_text(layout, fail):
    """The orvlayout file of the layout's data."""
    lines = ['# Written by orvan.raid.orv_layout', '']
    for section, content in layout.items():
        if section in NAMED_SECTIONS:
            if not isinstance(content, dict):
                fail('layout: %s maps names to settings' % section)
            for name, keys in content.items():
                name = str(name)
                if '"' in name or '\n' in name:
                    fail('layout: the %s name %s holds a quote or a line break' % (section, name))
                title = '%s "%s"' % (section, name) if section != 'passthrough' else 'passthrough %s' % name
                ini_section(lines, title, keys, fail)
        else:
            ini_section(lines, section, content, fail)
    return '\n'.join(lines)


class Orvlayout(object):
    def __init__(self, module, folder):
        self.module = module
        self.folder = folder
        self.program = module.get_bin_path(module.params['orvlayout'], required=True)

    def options(self):
        params = self.module.params
        words = []
        for flag in ('exclusive', 'allow_destroy', 'any_model'):
            if params[flag]:
                words.append('--' + flag.replace('_', '-'))
        return words

    def controller(self):
        ctrl = self.module.params['ctrl']
        return ['--ctrl', ctrl] if ctrl else []

    def run(self, before_verb, verb, path):
        command = [self.program] + self.controller() + before_verb + [verb, '--json'] + self.options() + [path]
        rc, out, err = self.module.run_command(command)
        try:
            document = json.loads(out)
        except ValueError:
            self.module.fail_json(msg='orvlayout %s: %s' % (verb, (err.strip() or out.strip() or 'no answer')),
                                  rc=rc, stderr=err)
        if not isinstance(document, dict) or document.get('schema_version') != 1:
            self.module.fail_json(msg='orvlayout %s: a document of another schema version' % verb, rc=rc)
        return rc, document, err

    def password_file(self):
        password = self.module.params['password']
        if password is None:
            return []
        # The folder is mkdtemp's (mode 0700) and the file is made 0600 before the password is
        # written, as orvlayout asks of it.
        path = os.path.join(self.folder, 'password')
        descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        with os.fdopen(descriptor, 'w') as stream:
            stream.write(password + '\n')
        return ['--password-file', path]


def main():
    module = AnsibleModule(
        argument_spec=dict(
            layout=dict(type='dict'),
            src=dict(type='path'),
            ctrl=dict(type='str'),
            password=dict(type='str', no_log=True),
            exclusive=dict(type='bool', default=False),
            allow_destroy=dict(type='bool', default=False),
            any_model=dict(type='bool', default=False),
            orvlayout=dict(type='str', default='orvlayout'),
        ),
        mutually_exclusive=[('layout', 'src')],
        required_one_of=[('layout', 'src')],
        supports_check_mode=True,
    )
    folder = tempfile.mkdtemp(prefix='orv_layout.')
    try:
        run(module, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run(module, folder):
    params = module.params
    if params['layout'] is not None:
        path = os.path.join(folder, 'layout.ini')
        with open(path, 'w') as stream:
            stream.write(layout_text(params['layout'], lambda msg: module.fail_json(msg=msg)))
    else:
        path = params['src']
        if not os.path.isfile(path):
            module.fail_json(msg='src: no file %s' % path)

    orvlayout = Orvlayout(module, folder)
    rc, plan, err = orvlayout.run([], 'plan', path)
    lines = [change['line'] for change in plan.get('changes', [])]
    result = dict(changed=False, plan=lines, controller=plan.get('controller'))
    if module._diff:
        result['diff'] = dict(prepared='\n'.join(lines) + ('\n' if lines else ''))
    if plan.get('errors'):
        module.fail_json(msg='; '.join(plan['errors']), **result)
    if plan.get('blocked'):
        blocked = [change['line'] for change in plan['changes'] if change.get('missing_options')]
        module.fail_json(msg='the plan needs an option not given: %s' % '; '.join(blocked), **result)
    if not lines:
        module.exit_json(**result)
    result['changed'] = True
    if module.check_mode:
        module.exit_json(**result)

    rc, applied, err = orvlayout.run(orvlayout.password_file(), 'apply', path)
    result['done'] = applied.get('done', [])
    # A run stopped half-way has changed the controller only by the steps it carried out.
    result['changed'] = bool(result['done']) or bool(applied.get('converged'))
    refusal = applied.get('refusal')
    if refusal:
        result['not_done'] = applied.get('not_done', [])
        result['status_line'] = refusal['status_line']
        module.fail_json(msg='%s (refused: %s)' % (refusal['status_line'], refusal['line']), **result)
    if rc != 0 or not applied.get('converged'):
        problems = applied.get('errors') or [err.strip() or 'the controller does not match the layout']
        module.fail_json(msg='; '.join(problems), **result)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
