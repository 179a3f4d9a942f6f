# The Debian packages, one per install component:
#   orvcli      (component main) what a production host needs: orvcli, orvstat, orvlayout, orvproxy,
#               their manual pages and completions, the systemd units, the alert rules and the
#               Ansible collection;
#   orvcli-sim  (component sim)  orvsim, its profiles and the -demo programs.
# Dependencies on shared libraries are computed by dpkg-shlibdeps; binaries are stripped.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvcli)
set(CPACK_PACKAGE_VENDOR "Orvan")
set(CPACK_PACKAGE_CONTACT "orvcli maintainers <orvcli@orvan.example>")
# Each package's description starts with its own synopsis line; CPack would put the project's
# summary before it when one is set.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL main sim)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_MAIN_PACKAGE_NAME orvcli)
set(CPACK_DEBIAN_MAIN_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_MAIN_PACKAGE_SUGGESTS "prometheus-node-exporter, ansible-core")
set(CPACK_DEBIAN_MAIN_DESCRIPTION "${PROJECT_DESCRIPTION}
orvcli inspects and changes Orvan hardware RAID controllers: raid sets, hot
spares, volume sets, pass-through disks, the event log and the hardware
monitor, interactively or one command at a time. orvstat reports their health
as JSON, Prometheus metrics or a monitoring plugin's status line, orvlayout
keeps a controller's layout in a file and applies it, and orvproxy reaches a
controller's SNMP agent and web server through the controller channel.
.
The package also holds systemd units that refresh orvstat's metrics for
node_exporter's textfile collector, Prometheus alert rules and the Ansible
collection orvan.raid.")

# The -demo programs reuse orvcli's manual pages and completion.
set(CPACK_DEBIAN_SIM_PACKAGE_NAME orvcli-sim)
set(CPACK_DEBIAN_SIM_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_SIM_PACKAGE_DEPENDS "orvcli (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_SIM_DESCRIPTION "Simulated Orvan RAID controllers for trying orvcli
orvsim is a simulated Orvan RAID controller on a UDP port and a serial line,
built from profiles of several controller kinds. orvcli-demo, orvstat-demo,
orvlayout-demo and orvproxy-demo are the programs of the orvcli package on a
simulated host whose controllers sit behind a simulated kernel driver, for
trying commands and scripts without hardware.")

include(CPack)
